#pragma once
// Test-only: a headless Chromium driven over the DevTools protocol on a pipe, to open the
// website's pages, measure them (computed styles, boxes) and photograph them. Chromium runs in
// a profile folder of its own and ends with the object. Failures throw std::runtime_error.

#include <sys/types.h>

#include <string>

#include "model/json.h"

namespace vb::test {

class Chromium {
  public:
    // The Debian browser's path, or empty where it is not installed (tests skip then).
    static std::string executable();

    Chromium(int width, int height);
    ~Chromium();
    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;

    // Opens the address and waits until the page has loaded.
    void open(const std::string& url);
    // The value of a JavaScript expression in the page (promises awaited). DevTools
    // evaluation is not bound by the page's Content-Security-Policy.
    Json evaluate(const std::string& expression);
    // Waits until `expression` is true, for at most `seconds`; false when it never was.
    bool waitUntil(const std::string& expression, int seconds);
    // A phone's viewport (touch, the page's viewport meta) below 600 px wide.
    void setViewport(int width, int height);
    void setDark(bool dark);
    void screenshot(const std::string& pngFile);

  private:
    Json call(const std::string& method, const Json& params = Json::object(), bool inPage = true);

    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    std::string profile_;
    std::string session_;
    std::string pending_;  // read past the last message
    int nextId_ = 1;
};

}  // namespace vb::test
