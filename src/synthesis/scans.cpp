// The clicker scans (the four scan buttons).
#include "synthesis/scans.h"

#include "platform/error.h"

namespace kelmodex::synthesis {

void lscscan(core::App&) {
    throw Error("The action \"lscscan\" is not available yet in this version.");
}

void hscscan(core::App&) {
    throw Error("The action \"hscscan\" is not available yet in this version.");
}

void lsrscan(core::App&) {
    throw Error("The action \"lsrscan\" is not available yet in this version.");
}

void hsrscan(core::App&) {
    throw Error("The action \"hsrscan\" is not available yet in this version.");
}

}  // namespace kelmodex::synthesis
