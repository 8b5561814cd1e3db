#pragma once

// 1-based position in the text: character (UTF-16 units) and line.
struct TBufferCoord {
    int Char = 1;
    int Line = 1;
    bool operator==(const TBufferCoord &) const = default;
};
