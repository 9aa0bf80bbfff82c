// The live preview of the main window's set-up.
#include "workflow/preview.h"

namespace kelmodex::workflow {

void previewMainWindow(core::App&) {}

}  // namespace kelmodex::workflow
