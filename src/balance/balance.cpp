// The "balance" action (the Balance button).
#include "balance/balance.h"

#include "platform/error.h"

namespace kelmodex::balance {

void balance(core::App&) {
    throw Error("The action \"balance\" is not available yet in this version.");
}

}  // namespace kelmodex::balance
