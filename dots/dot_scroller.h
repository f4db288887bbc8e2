#pragma once

// The dot scroller: the greetings, in the BIOS 8 x 8 font, fed column by column through a
// waving strip of 80 x 8 dots that rolls about its long axis; 1,040 frames at full brightness.
// Keeps mode 13h and leaves the view distance of 250 to the cloud.
void DotScrollerPart();
