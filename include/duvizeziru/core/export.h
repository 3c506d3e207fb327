// Symbol export for the shared library: everything public is marked ZE_EXPORT,
// everything else stays hidden. Flat functions are declared inside
// ZE_EXTERN_C_BEGIN/END so their names are undecorated.
#pragma once

#if defined(ZE_BUILDING_LIBRARY) || defined(ZE_STATIC_INTERNAL)
#define ZE_EXPORT __attribute__((visibility("default")))
#else
#define ZE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define ZE_EXTERN_C_BEGIN extern "C" {
#define ZE_EXTERN_C_END }
#else
#define ZE_EXTERN_C_BEGIN
#define ZE_EXTERN_C_END
#endif
