// The content security policy the web view runs under, and how the shell attaches it to the
// pages it serves (as a meta element: this Qt version cannot add response headers to pages of
// its own scheme).
#pragma once

#include <string>
#include <string_view>

namespace marrow::backend {

// Everything from the app itself; inline styles; data: fonts and images; blob: images, media
// and workers. 'wasm-unsafe-eval' lets the page compile core.wasm, which is part of the app.
std::string_view contentSecurityPolicy();

// Puts the policy's meta element first inside <head> (or at the very start when there is no
// head), before anything that could load.
std::string withContentSecurityPolicy(std::string_view html);

}  // namespace marrow::backend
