#pragma once
// The list of results over the month browser: every slot of the month files that
// holds the searched text, one line each with its date, its slot's time and the entry
// with the text underlined.

#include <cstddef>
#include <optional>
#include <span>

#include "monthlog/month_search.h"

namespace monthlog {

// Shows `results` with the line `selected` chosen; arrows, PgUp/PgDn, Home and End
// move, Enter gives the chosen line (kept in `selected` for the way back), Esc gives
// nothing. A list without lines gives nothing but Esc.
std::optional<std::size_t> ResultsPage(const SlotsHolding& results, std::span<const std::uint8_t> text,
                                       std::size_t& selected);

}  // namespace monthlog
