// The books' editors that list long columns (the officials, the sportsmanship choices) stand as
// tall as the usable screen: their lists then show the most rows without scrolling.
#pragma once

class QWidget;

// Sizes a window whose layout is set: as wide as its contents (the width stays), as tall as the
// usable screen but never lower than leastTwips or its contents, at the top of the screen and
// centred across it. Whenever it later grows taller than nine tenths of the screen it moves back
// to the top, so that nothing falls off the bottom.
void standScreenTall(QWidget *window, int leastTwips);
// Whenever the window grows taller than nine tenths of the usable screen it moves back to the
// top (standScreenTall does this for its windows; a window that sizes itself asks for it alone).
void keepAtTopWhenTall(QWidget *window);
