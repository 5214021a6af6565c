#pragma once
// Applies the application's one theme (font, palette, style sheet) to the whole program.

class QApplication;

void applyAppTheme(QApplication& app);
