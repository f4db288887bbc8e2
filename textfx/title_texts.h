#pragma once

// The three title lines in grey, one after another in the middle of a black screen: each fades
// in, holds and fades out, 229 frames a line. A key waiting after the first or the second line
// ends the part there and is left waiting.
void TitleTextsPart();
