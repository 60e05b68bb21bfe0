#pragma once
// PV_ADDRESS_SANITIZER is defined when the tests are built with AddressSanitizer (GCC or clang),
// whose heap and shadow memory take more address space than the memory-limit tests leave.
#if defined(__SANITIZE_ADDRESS__)
#define PV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PV_ADDRESS_SANITIZER 1
#endif
#endif
