#pragma once

#include <string>

#include "tools/art/image.h"

namespace art {

// The logo from its description: a canvas, the palette as colours and ramps, then the things
// of the picture in the order they are painted, each over the earlier ones: stars, lit
// spheres, orbits, sparkles, and texts set in a font of polygon glyphs with chrome shading.
// Every line is a keyword followed by values and key=value settings; "#" begins a comment.
// A line that cannot be understood is an ArtError naming its line.
Image RenderLogo(const std::string& description);

}  // namespace art
