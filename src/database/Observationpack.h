#pragma once
// Observations as bytes, for rows held aside by this program alone (the
// re-read's table aside): every stored field, the texts as the numbers they
// hold, so a row costs a copy rather than a column-by-column bind and read.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/Tessordefinitions.h"

namespace DB {

// Appends the rows to bytes.
void PackObservations(std::span<const FB_struct> rows, std::string& bytes);
// The rows of bytes appended to rows, those keep(k) refuses left out; the id is
// 0 and the fields that are not stored are as a new row has them, as after a
// read of a stored row. False, with rows as they were, where bytes are not
// whole.
bool UnpackObservations(std::string_view bytes, const std::function<bool(std::size_t)>& keep,
                        std::vector<FB_struct>& rows);

}  // namespace DB
