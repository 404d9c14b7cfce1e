#pragma once

#include <string>

namespace stralo::shell {

// The script put into every page of the program before the page's own:
// alert and confirm become native message boxes (alert returns at once,
// confirm returns a promise of true exactly for OK), and print hands the
// sheets' page drawings with the paper of the page's CSS page rule to the
// host, which prints them; a page without sheets goes to the web view's own
// print, after the host was told the paper of the page rule. Under automation alert and confirm stay WebKit's own dialogs
// (confirm still answers with a promise) so the driver's alert commands
// can see and answer them.
std::string page_script(bool automation);

}  // namespace stralo::shell
