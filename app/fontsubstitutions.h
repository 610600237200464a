#pragma once

// The font names the program and its documents use (Chinese and Windows families) mapped to fonts installed on
// Linux. Process-wide; start-up installs them, and so do tests that draw pages without the whole program.
class FontSubstitutions
{
public:
    static void install();
};
