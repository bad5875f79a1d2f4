#include "forms.h"

#include <array>
#include <cstddef>

#include "field_input.h"
#include "machine.h"
#include "screens.h"

namespace {

template <size_t A, size_t B, size_t C>
constexpr std::array<FieldSpec, A + B + C> Join(const std::array<FieldSpec, A>& a,
                                                const std::array<FieldSpec, B>& b,
                                                const std::array<FieldSpec, C>& c) {
  std::array<FieldSpec, A + B + C> all{};
  size_t i = 0;
  for (const FieldSpec& f : a) all[i++] = f;
  for (const FieldSpec& f : b) all[i++] = f;
  for (const FieldSpec& f : c) all[i++] = f;
  return all;
}

// Block A, the personal block, fields 1 to 11 of every form.  Only the
// length of "Past Affiliations" differs between the forms.
constexpr std::array<FieldSpec, 11> PersonalBlock(uint8_t affiliations_length) {
  return {{
      {11, 3, 21},  // Handle
      {15, 5, 14},  // First Name
      {14, 6, 14},  // Last Name
      {12, 7, 3},
      {16, 7, 3},
      {20, 7, 4},  // Voice #
      {11, 8, 3},
      {15, 8, 3},
      {19, 8, 4},                     // Data #
      {10, 9, 2},                     // State
      {22, 10, affiliations_length},  // Past Affiliations
  }};
}

// Block C, the references block, the last 13 fields of every form.
constexpr std::array<FieldSpec, 13> kReferences = {{
    {50, 4, 18},
    {50, 5, 18},
    {50, 6, 18},  // Member References
    {50, 9, 18},
    {50, 10, 18},
    {50, 11, 18},  // Board References
    {53, 14, 26},
    {52, 15, 27},
    {52, 16, 27},
    {53, 17, 26},  // Acronyms
    {57, 19, 22},
    {48, 20, 31},
    {48, 21, 31},  // Comments
}};

// Block B, each form's own middle block.
constexpr std::array<FieldSpec, 8> kAnsiMiddle = {{
    {18, 12, 4},   // Years Drawing
    {23, 13, 13},  // ANSi Software Used
    {37, 14, 2},   // Number of Quality ANSi's a Month
    {34, 15, 7},   // Average Time Spent on an ANSi
    {4, 17, 12},   // Your Best ANSi (File Name)
    {18, 19, 17},  // Computer Type
    {18, 20, 11},  // Total Meggage
    {15, 21, 16},  // Modem Type
}};

constexpr std::array<FieldSpec, 8> kVgaMiddle = {{
    {18, 12, 4},   // Years Drawing
    {22, 13, 13},  // VGA Software Used
    {35, 14, 2},   // Number of Quality VGAs a Month
    {32, 15, 7},   // Average Time Spent on a VGA
    {4, 17, 12},   // Your Best VGA (File Name)
    {18, 19, 17},  // Computer Type
    {18, 20, 11},  // Total Meggage
    {15, 21, 16},  // Modem Type
}};

constexpr std::array<FieldSpec, 8> kCoderMiddle = {{
    {17, 12, 4},   // Years Coding
    {19, 13, 13},  // Languages Used
    {28, 14, 14},  // Genre of Programs Coded
    {36, 15, 7},   // Average Time Spent on a Program
    {4, 17, 25},   // Your Best Program (Program Name)
    {18, 19, 17},  // Computer Type
    {18, 20, 11},  // Total Meggage
    {15, 21, 16},  // Modem Type
}};

constexpr std::array<FieldSpec, 8> kModMiddle = {{
    {20, 12, 4},   // Years Composing
    {22, 13, 13},  // Mod Software Used
    {35, 14, 2},   // Number of Quality Mods a Month
    {32, 15, 7},   // Average Time Spent on a Mod
    {4, 17, 12},   // Your Best Mod (File Name)
    {18, 19, 17},  // Computer Type
    {18, 20, 11},  // Total Meggage
    {15, 21, 16},  // Modem Type
}};

constexpr std::array<FieldSpec, 12> kSiteMiddle = {{
    {15, 12, 24},  // Board Name
    {17, 13, 11},  // Age of Board
    {17, 14, 3},
    {21, 14, 3},
    {25, 14, 4},   // Board Number
    {21, 15, 13},  // Software Running
    {20, 16, 3},   // Number of Users
    {23, 17, 15},  // Other Affiliations
    {9, 18, 19},   // Nets
    {18, 19, 8},   // Total Meggage
    {13, 20, 24},  // CoSysops
    {26, 21, 18},  // Modem Brand and Speed
}};

constexpr auto kAnsiFields = Join(PersonalBlock(17), kAnsiMiddle, kReferences);
constexpr auto kVgaFields = Join(PersonalBlock(15), kVgaMiddle, kReferences);
constexpr auto kCoderFields = Join(PersonalBlock(15), kCoderMiddle, kReferences);
constexpr auto kModFields = Join(PersonalBlock(15), kModMiddle, kReferences);
constexpr auto kSiteFields = Join(PersonalBlock(15), kSiteMiddle, kReferences);

constexpr size_t kScreenBytes = kTextScreenBytes;

}  // namespace

const FormSpec kForms[5] = {
    {AnsiFormScreen, kAnsiFields, "ansi.app"},    {VgaFormScreen, kVgaFields, "vga.app"},
    {CoderFormScreen, kCoderFields, "coder.app"}, {ModFormScreen, kModFields, "mod.app"},
    {SiteFormScreen, kSiteFields, "site.app"},
};

void FillForm(const FormSpec& form) {
  SetForeground(7);
  ShowScreen(form.screen);
  for (const FieldSpec& field : form.fields) {
    MoveCursor(field.column, field.row);
    InputField(field.length);
  }
  SaveScreen(form.file_name);
}

void SaveScreen(std::string_view file_name) {
  int handle = -1;
  IoCheck(DosCreate(file_name, handle));
  IoCheck(DosWrite(handle, TextMemory(), kScreenBytes));
  IoCheck(DosClose(handle));
}
