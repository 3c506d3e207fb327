// Symbol export for the shared library: everything public is marked ZE_EXPORT,
// everything else stays hidden. Flat functions are declared inside
// ZE_EXTERN_C_BEGIN/END so their names are undecorated.
#pragma once

// The same attribute when building the library and when using it: ELF has
// no import marking, default visibility both exports and resolves a symbol.
#define ZE_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define ZE_EXTERN_C_BEGIN extern "C" {
#define ZE_EXTERN_C_END }
#else
#define ZE_EXTERN_C_BEGIN
#define ZE_EXTERN_C_END
#endif
