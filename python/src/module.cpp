// The extension module behind the duvizeziru package.
#include <pybind11/pybind11.h>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/version.h>

#include "catalogue_binding.h"
#include "conversion_binding.h"
#include "decoder_binding.h"
#include "errors.h"
#include "library_messages.h"

PYBIND11_MODULE(_duvizeziru, m) {
  // Importing is the once-per-process start-up; a second import of the
  // module in the same process reuses it.
  ZeInitialiduVizezIru();
  ZePyInstallLibraryMessages();
  ZePyRegisterErrors(m);
  ZePyBindDecoder(m);
  ZePyBindCatalogue(m);
  ZePyBindConversion(m);
  m.attr("__version__") = ZeGetVersionString();
}
