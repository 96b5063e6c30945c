// SPDX-License-Identifier: MIT
// A budget of pixel memory shared by work that runs at once (the jobs of a
// batch): each piece of work reserves what it will hold, once, before it
// allocates, and waits while the others hold the rest.
#pragma once

#include "SHP.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace korvane {

class TPixelBudget;

// Bytes reserved from a budget, given back when it goes. Move-only.
class TPixelReservation {
public:
    TPixelReservation() = default;
    TPixelReservation(TPixelReservation &&other) noexcept;
    TPixelReservation &operator=(TPixelReservation &&other) noexcept;
    TPixelReservation(const TPixelReservation &) = delete;
    TPixelReservation &operator=(const TPixelReservation &) = delete;
    ~TPixelReservation();

    uint64_t Bytes() const { return m_bytes; }

private:
    friend class TPixelBudget;
    TPixelReservation(TPixelBudget *budget, uint64_t bytes) : m_budget(budget), m_bytes(bytes) {}
    void Release() noexcept;

    TPixelBudget *m_budget = nullptr;
    uint64_t m_bytes = 0;
};

// The owner (a program) makes one and hands it to the loads that run at once
// (TLoadOptions::Budget); it must outlive every reservation made from it.
// A piece of work reserves once, so no one holds part of the budget while
// waiting for more, and work whose need fits the whole budget always goes
// ahead in the end.
class TPixelBudget {
public:
    explicit TPixelBudget(uint64_t total = DefaultPixelMemoryLimit) : m_total(total) {}
    TPixelBudget(const TPixelBudget &) = delete;
    TPixelBudget &operator=(const TPixelBudget &) = delete;

    uint64_t Total() const { return m_total; }
    // What is held now, and the most held at once so far.
    uint64_t Held() const;
    uint64_t PeakHeld() const;

    // Waits until bytes are free and reserves them. EMemoryLimit ("WHAT need
    // N MiB, more than the whole budget of M MiB of pixel memory") when bytes
    // alone pass the whole budget.
    TPixelReservation Reserve(uint64_t bytes, const std::string &what);

private:
    friend class TPixelReservation;
    void Give(uint64_t bytes) noexcept;

    const uint64_t m_total;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    uint64_t m_held = 0;
    uint64_t m_peak = 0;
};

} // namespace korvane
