#pragma once

#include <string>

namespace quintora {

// Where the status line is drawn: standard error when it is a terminal (a
// console on Windows). What differs per system lives in one platform file;
// the redrawing is StatusLine's.
namespace statusSurface {

// Whether standard error is a terminal at all.
bool present();
// Whether to draw now: a job in the background keeps off the line of the one
// in front (and would be stopped for writing, were the terminal set to stop it).
bool mayDraw();
// The terminal's width in columns, 0 when unknown.
int columns();
// Draws `text` over the line shown before, and tells the handlers that end
// the process that a line stands there.
void draw(const std::string& text);
// Erases the line drawn last.
void erase();

}  // namespace statusSurface

}  // namespace quintora
