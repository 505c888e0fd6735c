/*
 * Holds the page policy as one string and writes it into HTML as a meta element, which the browser
 * applies while parsing the page.
 */
#include "app/content_policy.hpp"

#include <algorithm>
#include <cctype>

namespace marrow::backend {

std::string_view contentSecurityPolicy() {
  // Quotes inside the policy must stay single, because the text goes into a double-quoted
  // attribute.
  return "default-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; "
         "font-src 'self' data:; "
         "img-src 'self' data: blob:; "
         "media-src 'self' blob:; "
         "worker-src 'self' blob:; "
         "connect-src 'self'; "
         "object-src 'none'; base-uri 'self'";
}

std::string withContentSecurityPolicy(std::string_view html) {
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(contentSecurityPolicy()) + "\">";
  // Lowering byte by byte keeps the length, so positions found here fit the original: a closing
  // bracket at 11 puts the element in at 12.
  std::string lower(html);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = lower.find("<head");
  if (at != std::string::npos) {
    const std::size_t close = lower.find('>', at);
    if (close != std::string::npos) {
      std::string out(html);
      out.insert(close + 1, meta);
      return out;
    }
  }
  return meta + std::string(html);
}

}  // namespace marrow::backend
