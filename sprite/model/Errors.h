// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace korvane {

// Every failure of the sprite library is an ESpriteError. The windows and the
// CLI catch it at their boundary and show what() to the user.
class ESpriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A broken precondition with a fixed message. Unit() names the module that
// raised it ("SHP", "FormMain", ...); what() is the message alone.
class EAssertionFailed : public ESpriteError {
public:
    EAssertionFailed(const std::string &message, std::string unit) : ESpriteError(message), m_unit(std::move(unit)) {}
    const std::string &Unit() const { return m_unit; }

private:
    std::string m_unit;
};

// Opening, reading, creating or writing a file failed; the message names the
// file and the system's reason.
class EFileError : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

// A file asks for more memory than the library allows (or than is available).
class EMemoryLimit : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

} // namespace korvane
