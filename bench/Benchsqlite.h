#pragma once
// Plain SQLite binding of an observation row, for the baselines of the benchmarks: the
// columns in the order of the observation table's insert statement.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string>

#include "model/Tessordefinitions.h"

// The texts of one bound row, kept until the row is stepped: the engine reads them in
// place. Reused from row to row, so binding allocates nothing.
struct fb_bind_texts_struct {
    std::array<std::string, 8> texts;
};

inline fb_bind_texts_struct& ThreadFBBindTexts()
{
    thread_local fb_bind_texts_struct texts;
    return texts;
}

// The texts stay bound to the caller's buffers: step the row before binding the next one
// with the same buffers.
inline void BindFB(sqlite3_stmt* st, const FB_struct& fb, std::int32_t receiverId,
                   fb_bind_texts_struct& buffers = ThreadFBBindTexts())
{
    int i = 1;
    std::size_t slot = 0;
    auto bindSlot = [&](const std::string& s) {
        sqlite3_bind_text(st, i++, s.c_str(), static_cast<int>(s.size()), SQLITE_STATIC);
    };
    // The texts are printed here, as the import prints them for its insert.
    auto numberText = [&](const auto& t) {
        ObservationTextBuffer printed;
        std::string& s = buffers.texts[slot++];
        s.assign(t.View(printed));
        bindSlot(s);
    };
    auto integer = [&](std::int64_t v) { sqlite3_bind_int64(st, i++, v); };
    auto real = [&](double v) { sqlite3_bind_double(st, i++, v); };
    integer(receiverId);
    integer(fb.file_id);
    integer(fb.idx);
    integer(fb.ndx);
    ObservationName(fb, buffers.texts[slot]);
    bindSlot(buffers.texts[slot++]);
    numberText(fb.s_line_name);
    numberText(fb.s_id_name);
    numberText(fb.s_index_name);
    numberText(fb.r_line_name);
    numberText(fb.r_id_name);
    numberText(fb.r_index_name);
    integer(fb.day);
    real(fb.time);
    integer(fb.s_idx);
    real(fb.Tline);
    real(fb.Tnum);
    integer(fb.Tindex);
    real(fb.observed);
    real(fb.dist);
    buffers.texts[slot].assign(1, fb.type);
    bindSlot(buffers.texts[slot++]);
    real(fb.gyro);
    real(fb.depth);
    real(fb.SD);
    integer(fb.wasused);
    integer(static_cast<std::int32_t>(fb.status));
    integer(fb.active);
    real(fb.comp);
    real(fb.resid);
    real(fb.Wstat);
    real(fb.MDE);
    real(fb.tat);
    integer(fb.has_position);
    real(fb.E);
    real(fb.N);
    real(fb.I);
    real(fb.J);
    integer(fb.selected);
    integer(fb.range_gated);
    real(fb.aux1);
    real(fb.aux2);
    integer(fb.format_idx);
}
