// SPDX-License-Identifier: MIT
#include "PixelBudget.h"

#include "Errors.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

// bytes in MiB (rounded up) when the budget is counted in MiB, else in bytes.
std::string Amount(uint64_t bytes, uint64_t total)
{
    // The unit follows the total and not the amount, so both figures in one message use the same
    // unit. Budgets below 16 MiB are told in bytes.
    if (total < (uint64_t(1) << 24))
        return std::to_string(bytes) + " bytes";
    // 3,000,000 bytes are 2 whole MiB and a remainder, so they show as 3 MiB.
    return std::to_string(bytes / (1u << 20) + (bytes % (1u << 20) != 0 ? 1 : 0)) + " MiB";
}

} // namespace

// The source is left without a budget, so its destructor gives nothing back and the bytes are
// returned once.
TPixelReservation::TPixelReservation(TPixelReservation &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
{
}

TPixelReservation &TPixelReservation::operator=(TPixelReservation &&other) noexcept
{
    if (this != &other) {
        // What this object already holds goes back first; overwriting it would leave those bytes
        // counted as held for good.
        Release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

TPixelReservation::~TPixelReservation()
{
    Release();
}

void TPixelReservation::Release() noexcept
{
    if (m_budget)
        m_budget->Give(m_bytes);
    // Clearing the pointer makes a second Release do nothing.
    m_budget = nullptr;
    m_bytes = 0;
}

uint64_t TPixelBudget::Held() const
{
    const std::lock_guard lock(m_mutex);
    return m_held;
}

uint64_t TPixelBudget::PeakHeld() const
{
    const std::lock_guard lock(m_mutex);
    return m_peak;
}

TPixelReservation TPixelBudget::Reserve(uint64_t bytes, const std::string &what)
{
    // Refused before waiting, because no release could ever make room for it.
    if (bytes > m_total)
        throw EMemoryLimit(what + " need " + Amount(bytes, m_total) + ", more than the whole budget of " +
                           Amount(m_total, m_total) + " of pixel memory");
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return m_held + bytes <= m_total; });
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
    return TPixelReservation(this, bytes);
}

void TPixelBudget::Give(uint64_t bytes) noexcept
{
    {
        const std::lock_guard lock(m_mutex);
        m_held -= bytes;
    }
    // Waiters may need different amounts, so all are woken and each tests its own need again.
    m_freed.notify_all();
}

} // namespace korvane
