#pragma once

#include <string>

#include "tools/art/image.h"

namespace art {

// The 320 x 32 glyph sheet of the 16 x 16 font from its character-art source: for each of the
// 40 glyphs (A to Z, 0 to 9, colon, period, comma, hyphen) a line "glyph C" and its rows, '#'
// for ink and '.' for background. The shading is the sheet's own, the same for every glyph:
// lit from the top left, top and left edges brightest (16), bottom edges darkest (21), right
// edges 20, the face running from 17 to 19 down the cell. A glyph whose ink leaves the room the
// text routines give it is an ArtError.
Image BuildGlyphSheet(const std::string& source);

}  // namespace art
