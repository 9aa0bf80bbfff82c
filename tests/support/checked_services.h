// Scripted services that fail a test over any error message it did not expect.
//
// The program reports a failed action through Services::showError. ScriptedServices
// only counts the messages, so a test that expects an action to succeed would still
// pass when it failed with a message nobody read. Every test that starts the program
// on scripted services uses CheckedServices (testing::Session does), which remembers
// each message and, when it is destroyed at the end of the test, fails the test once
// for every message the test did not account for, quoting it.
//
// A test accounts for the messages it provokes in one of these ways:
//   services.expectError("part");      // a message containing "part" must be shown,
//                                      // before or after this line, until the end of
//                                      // the test: all messages containing it are
//                                      // accounted for; none shown fails the test
//   auto shown = services.takeErrors(); // the messages shown since the last take, now
//                                      // accounted for, for a test that checks them
//                                      // itself (how many, their words)
//   std::string m = services.takeError(); // the same when exactly one message is due:
//                                      // fails the test when there were more or none
// `errors` and `lastError` still count and keep the last message as before, but
// reading them accounts for nothing: a test that expects a message says so with one
// of the calls above.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graphics/services.h"

namespace kelmodex::testing {

class CheckedServices : public graphics::ScriptedServices {
  public:
    CheckedServices() = default;
    CheckedServices(const CheckedServices&) = delete;
    CheckedServices& operator=(const CheckedServices&) = delete;
    ~CheckedServices() override { checkErrors(); }

    void showError(const std::string& message) override {
        ScriptedServices::showError(message);
        shown_.push_back(message);
    }

    // A message containing part is expected (see the top of this file).
    void expectError(const std::string& part) { expected_.push_back(part); }

    // The messages shown since the last take, in order; they are accounted for.
    std::vector<std::string> takeErrors() {
        std::vector<std::string> taken(shown_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                       shown_.end());
        taken_ = shown_.size();
        return taken;
    }
    // The one message shown since the last take, accounted for; a failure of the test
    // unless there was exactly one. Gives the last of them (none: empty).
    std::string takeError() {
        const std::vector<std::string> taken = takeErrors();
        if (taken.size() != 1) {
            std::string list;
            for (const std::string& m : taken) list += "\n  \"" + m + "\"";
            ADD_FAILURE() << "Expected one error message, " << taken.size() << " were shown"
                          << list;
        }
        return taken.empty() ? std::string() : taken.back();
    }

  private:
    // Fails the running test over each message not taken and not expected, and over
    // each expected message never shown. Runs once, when the services go.
    void checkErrors() const {
        for (const std::string& part : expected_) {
            bool seen = false;
            for (const std::string& m : shown_) seen = seen || m.find(part) != std::string::npos;
            if (!seen) {
                ADD_FAILURE() << "An error message containing \"" << part
                              << "\" was expected but not shown" << shownText();
            }
        }
        for (std::size_t i = taken_; i < shown_.size(); ++i) {
            bool declared = false;
            for (const std::string& part : expected_) {
                declared = declared || shown_[i].find(part) != std::string::npos;
            }
            if (!declared) {
                ADD_FAILURE() << "Unexpected error message shown:\n  \"" << shown_[i]
                              << "\"\nIf the test provokes it, declare it with "
                                 "services.expectError(\"part of it\") or check it after "
                                 "services.takeErrors().";
            }
        }
    }
    std::string shownText() const {
        if (shown_.empty()) return "; no error message was shown.";
        std::string text = "; the messages shown:";
        for (const std::string& m : shown_) text += "\n  \"" + m + "\"";
        return text;
    }

    std::vector<std::string> shown_;
    std::size_t taken_ = 0;  // shown_[0, taken_) were taken
    std::vector<std::string> expected_;
};

}  // namespace kelmodex::testing
