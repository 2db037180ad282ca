// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What a test needs to know of the sanitizers it was built with.
#pragma once

namespace fixtures {

// ---- AddressSanitizer ----
// True in a build with AddressSanitizer, which reserves more address space than a test's
// RLIMIT_AS leaves, so such tests are skipped there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace fixtures
