// The page's side of the calls in page_bridge.h, through the page object
// the module was given.
#include "page_bridge.h"

#include <emscripten.h>

namespace {

EM_JS(void, PageProgramStartedJs, (const char* name), { Module["page"].programStarted(UTF8ToString(name)); });

// The pointers arrive as byte addresses but HEAP32 counts 4-byte ints, hence the shift: address
// 4096 is element 1024.
EM_JS(void, PageAreaJs, (int* width, int* height), {
  const area = Module["page"].pictureArea();
  HEAP32[width >> 2] = area[0];
  HEAP32[height >> 2] = area[1];
});

// HEAPU8 counts bytes, so the address needs no shift and a dot takes 4. The subarray is a view of
// the module's memory, not a copy: it holds these dots only until the buffer is reused.
EM_JS(void, PageShowJs, (const uint32_t* rgba, int width, int height, int frame_width, int frame_height), {
  Module["page"].show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, frame_width,
                      frame_height);
});

EM_JS(int, PageNextKeyJs, (), { return Module["page"].nextKey(); });

// The C++ caller stays suspended until the awaited promise settles, while the browser handles
// other events.
EM_ASYNC_JS(void, PageSleepJs, (int milliseconds), { await Module["page"].sleep(milliseconds); });

}  // namespace

void PageProgramStarted(const char* name) { PageProgramStartedJs(name); }
void PageArea(int& width, int& height) { PageAreaJs(&width, &height); }
void PageShow(const uint32_t* rgba, int width, int height, int frame_width, int frame_height) {
  PageShowJs(rgba, width, height, frame_width, frame_height);
}
int PageNextKey() { return PageNextKeyJs(); }
void PageSleep(int milliseconds) { PageSleepJs(milliseconds); }
