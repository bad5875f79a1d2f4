#pragma once

// ZOVAR_SANITIZER_BUILD is defined when the package is built with
// AddressSanitizer, by gcc (__SANITIZE_ADDRESS__) or by clang
// (__has_feature): the displays then leave standard error and the crash
// signals to the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define ZOVAR_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOVAR_SANITIZER_BUILD 1
#endif
#endif
