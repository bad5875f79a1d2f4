// The emulated PC: the console, keyboard, timer, DOS file and exit services,
// the VGA and video BIOS services, ports and interrupt vectors that the
// Zovar programs were written against.
//
// Programs call these free functions by the names their documents use and
// know nothing of the host: whether the screen is an SDL window, a terminal
// or nothing at all is the display's business (common/display/).
//
// Positions handed to the console are 1-based (column, row).  BIOS calls use
// the BIOS's own 0-based rows and columns in their registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc_constants.h"

// ---------------------------------------------------------------------------
// Program start and end

// The body of a program: receives the command line without the host
// options (argv[0] excluded).  It ends by calling EndProgram, or by
// returning, which counts as EndProgram(0).
using ProgramBody = void (*)(const std::vector<std::string>& args);

// Boots the machine (reads and removes the host options, opens the display,
// sets up the DOS-like start screen), runs the body and returns the exit
// status for main() to return.  The runtime (common/runtime/), which every
// program links, starts the machine on the display the options choose.  `name` is the program's name (window title,
// the command shown at the DOS prompt).  A std::bad_alloc out of the body
// ends it as RuntimeError(203), heap overflow.  `usage` (may be null) is
// what --help says of the program's own arguments and keys, before the
// host options.  A program that plays music gives `music_rate`, the rate
// it mixes at in samples a second (0: it plays none), so that the host
// knows before the first picture whether a recording has sound.
int RunProgram(int argc, char** argv, const char* name, ProgramBody body, const char* usage = nullptr,
               int music_rate = 0);

// Ends the program with that exit code.  The screen, font and palette stay
// as they are; the interrupt vectors saved at start are put back.
[[noreturn]] void EndProgram(int code);

// The run-time error stop: writes "Runtime error NNN at 0000:LLLL." and a
// line end at the cursor, then ends as EndProgram(code).
[[noreturn]] void RuntimeError(int code);

// Stops with RuntimeError(code) when code is not 0: the check made right
// after every file operation.
void IoCheck(int code);

// Registers a procedure that runs once when the program ends, however it
// ends (normal end, run-time error, break, host stop).  Used by services
// that hold something until their stop, such as the music player.
void AtProgramEnd(void (*procedure)());

// ---------------------------------------------------------------------------
// Console: text output at the cursor in the current attribute

void PutChar(uint8_t c);
void PutString(std::string_view text);  // PutChar for each byte
void PutLine(std::string_view text);    // the text, then 13, 10
void MoveCursor(int column, int row);   // 1-based; off the screen: ignored
int CursorColumn();
int CursorRow();
void SetForeground(int colour);
void SetBackground(int colour);
uint8_t TextAttribute();  // the current attribute
void SetTextAttribute(uint8_t attribute);
uint8_t StartupAttribute();  // found under the cursor at start
void ClearScreen();
void SetTextMode();  // mode 3, start-up attribute, 1,1

// Copies a stored screen (character, attribute pairs) to the start of text
// video memory; a block of fewer than 4000 bytes covers the top rows only.
void CopyToScreen(const uint8_t* cells, size_t bytes);

// Reads a line with echo and the console's editing keys; up to 126
// characters are taken, the first `keep` of them returned.
std::string ReadLine(int keep);

// ---------------------------------------------------------------------------
// Keyboard

uint8_t WaitKey();  // ordinary key: its code; extended key: 0, then scan code
bool KeyWaiting();  // never waits (defined below)

// After an answer of no, the keyboard knows how many of the next polls
// must answer no as well: until the clock is next read, a key is pressed
// or the clock moves, nothing can change the answer.  Those polls are
// answered here without a call, which matters to a program that polls
// after every character it draws.
namespace pc {
extern uint32_t quiet_key_polls;
bool PollKeyboard();
}  // namespace pc

inline bool KeyWaiting() {
  if (pc::quiet_key_polls != 0) {
    --pc::quiet_key_polls;
    return false;
  }
  return pc::PollKeyboard();
}

// Answers the next n polls at once when all of them are known to answer
// no, as n calls of KeyWaiting would, and says so; otherwise takes none,
// and the caller polls one at a time.
inline bool TakeQuietKeyPolls(uint32_t n) {
  if (pc::quiet_key_polls < n) return false;
  pc::quiet_key_polls -= n;
  return true;
}

// BIOS keyboard service (interrupt 16h): one key as (scan << 8) | ascii.
uint16_t BiosReadKey();   // AH = 0: waits for a key and takes it
bool BiosKeyAvailable();  // AH = 1: a key waits (it is not taken)

// ---------------------------------------------------------------------------
// Timer

void Pause(unsigned milliseconds);
uint64_t ClockMilliseconds();  // the run's clock since start

// ---------------------------------------------------------------------------
// Sound output, which the music player feeds.  The player hands in the
// procedure that mixes its samples, and the host's audio device calls it
// on a thread of its own while the program goes on.  A run without an
// audio output (always the headless one) plays in silence.

using SoundMixer = void (*)(int16_t* samples, size_t count);

// Finds out whether the host has an audio output.
void InitSound();
// Starts playing the 16-bit mono samples `mixer` gives, `rate` a second.
void StartSound(int rate, SoundMixer mixer);
// Keeps the mixer from running between the two, while what it reads
// changes.
void LockSound();
void UnlockSound();
// Ends the playing: once it returns the mixer is not called again.  With
// --audio-out, what played is written to that file now; memory running out
// meanwhile loses only that file, with a line on the error output.  Does
// nothing when nothing plays.
void StopSound() noexcept;

// ---------------------------------------------------------------------------
// Memory

uint8_t* TextMemory();      // segment B800h, 32 KiB
uint8_t* GraphicsMemory();  // segment A000h, 64 KiB (mode 13h uses 64000)
uint8_t* BiosDataArea();    // segment 0040h, 256 bytes (break flag at 0x71)

// Moves text rows 1 to `rows` up to rows 0 to `rows` - 1 of text memory:
// the row below them (row `rows`, which may lie below the screen) is
// copied into row `rows` - 1 and keeps its own content.  Row 0 leaves the
// top of the screen, and the host keeps it for its scrollback.
void ScrollTextUpOneRow(int rows);

// ---------------------------------------------------------------------------
// I/O ports: the DAC (3C7h read index, 3C8h write index, 3C9h data), the
// input status register 3DAh (bit 3: vertical retrace) and the timer's
// control port 43h, whose reads take about a microsecond each.

uint8_t PortRead(uint16_t port);
// Reads a port `count` times and drops the values, with the same effect
// as that many PortRead calls: a delay loop over port 43h takes one call.
void PortReadRepeated(uint16_t port, uint32_t count);
void PortWrite(uint16_t port, uint8_t value);

// ---------------------------------------------------------------------------
// BIOS interrupts raised with a full register set

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0;
  // The far pointer of the call (ES:DX or ES:BP), as a host address.
  uint8_t* es_pointer = nullptr;

  uint8_t al() const { return ax & 0xFF; }
  uint8_t ah() const { return ax >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
};

// Video BIOS, interrupt 10h.  Functions: 00h set mode (3 or 13h), 01h cursor
// shape, 02h/03h cursor position, 05h display page, 06h/07h scroll window,
// 10h/12h and 10h/17h DAC blocks, 11h/10h user font, 11h/11h, 11h/12h and
// 11h/14h ROM fonts, 12h/10h EGA information, 12h/30h scan lines,
// 1Ah/00h display combination.
void VideoInterrupt(Registers& registers);

// Equipment list, interrupt 11h: the equipment word in AX.
void EquipmentInterrupt(Registers& registers);

// Interrupt vectors through the DOS get/set vector services.  Only the
// Ctrl-Break vector (1Bh) is ever called by the machine.
using InterruptHandler = void (*)();
InterruptHandler GetInterruptVector(uint8_t number);
void SetInterruptVector(uint8_t number, InterruptHandler handler);

// ---------------------------------------------------------------------------
// Video services by name (each one the BIOS call above)

void SetVideoMode(int mode);                      // 3 or 0x13
void SetCursorShape(uint8_t start, uint8_t end);  // start bit 5: hidden
void SelectDisplayPage(int page);
void LoadFont(const uint8_t* glyphs, int bytes_per_glyph, int count, int first, int block);  // 11h/10h
void Select400ScanLines();                                                                   // 12h/30h AL = 2
void LoadRomFont8x8();  // 11h/12h, block 0
void ReadPaletteBlock(uint8_t* palette, int first, int count);
void WritePaletteBlock(const uint8_t* palette, int first, int count);
// Scroll the window of 0-based rows top..bottom, columns left..right by
// one line, the freed line filled with blanks in `fill`.
void ScrollWindowUp(int top, int left, int bottom, int right, uint8_t fill);
void ScrollWindowDown(int top, int left, int bottom, int right, uint8_t fill);

// ---------------------------------------------------------------------------
// DOS files.  Every call returns a DOS error code, 0 when it succeeded:
// 2 file not found, 3 path not found (a directory of the path is missing),
// 4 too many open files, 5 access denied (also anything but a regular file
// or a character device where a file is opened), 6 invalid handle, 8 not
// enough memory (a directory search gathering its names), 18 no more
// files, 101 short write (disk full), 150 and up device errors (150
// write-protected, 152 drive not ready).

int DosCreate(std::string_view name, int& handle);  // create or truncate
int DosOpenRead(std::string_view name, int& handle);
int DosWrite(int handle, const void* data, size_t count);
int DosRead(int handle, void* buffer, size_t count, size_t& got);
int DosClose(int handle);
int DosChangeDirectory(std::string_view path);

// DOS standard output (handle 1): the text shows on the console at the
// cursor as PutString shows it, and is repeated on the host's standard
// output once the program has ended and the display has closed, so that a
// person still sees why it ended.
void DosWriteStandardOutput(std::string_view text);

// Buffered text file: strings go through a 128-byte buffer that reaches the
// disk when it fills and at the close.
struct TextFile {
  int handle = -1;
  uint8_t buffer[128];
  size_t used = 0;
};
int TextRewrite(TextFile& file, std::string_view name);
int TextWrite(TextFile& file, std::string_view text);
int TextWriteLine(TextFile& file, std::string_view text);  // text, 13, 10
int TextClose(TextFile& file);

// Directory search (find first / find next).  Attribute 0 finds ordinary
// files only; hidden names (a leading ".") and names that no DOS name can
// hold (a backslash in them) are not found.  `name` is the DOS form of the
// name (upper case) and `host_name` the name as the host's directory holds
// it.  The names come in the byte order of the host's names.
struct SearchRecord {
  std::string name;
  std::string host_name;
  // Search state, private to the machine: the names gathered (with whether
  // the directory already said the name is an ordinary file) and the next
  // one to look at.
  struct Gathered {
    std::string host_name;
    bool ordinary;
  };
  std::vector<Gathered> pending;
  size_t next = 0;
  std::string directory;
};
int DosFindFirst(std::string_view spec, uint8_t attribute, SearchRecord& rec);
int DosFindNext(SearchRecord& rec);
