// Runs a piece of a test without root's right to read everything: in a forked child that has
// dropped to the unprivileged user 65534, answering the text the piece returns. When the test
// does not run as root the piece simply runs here.
#pragma once

#include <functional>
#include <string>

namespace marrow::test {

std::string runUnprivileged(const std::function<std::string()>& piece);

}  // namespace marrow::test
