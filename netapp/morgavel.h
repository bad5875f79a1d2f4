// The net application generator: the procedures its three files share.
#pragma once

#include <cstdint>
#include <string_view>

namespace morgavel {

// The application file (main.cpp).
void WriteFileLine(std::string_view label, std::string_view value);

// The form (form.cpp).
void FillInNetForm();
void ReadPhoneNumber(std::string_view label, int column, int row);

// The presentation layer (presentation.cpp).
void SetModeAndFont(const uint8_t* font);
void CaptureStartPalette();
void ReadDacBlock(uint8_t* palette);
void WriteDacBlock(const uint8_t* palette);
void FadeDown(uint16_t wait_ms);
void FadeUp(uint16_t wait_ms);
void HideCursor();
void ShowCursor();

}  // namespace morgavel
