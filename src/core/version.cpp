#include <duvizeziru/core/version.h>

extern "C" const char* ZeGetVersionString(void) { return DUVIZEZIRU_VERSION_STRING; }
