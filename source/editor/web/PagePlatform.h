#pragma once

namespace corvo::web::page_platform
{

// What differs between the platforms' page views in the script and addresses the browser gives the
// page. Each page view's source file defines them: WebKitHelperView.cpp on Linux, WebView2PageView.cpp
// on Windows.
//
// Threading: any thread (constant strings).

/** The platform name the page's front-end library reads from its initialisation data. */
const char* name();

/** The address whose paths the resource provider serves, ending in a slash. WebView2 serves
    intercepted requests only under http(s) addresses; WebKit takes a scheme of our own. */
const char* resourceProviderRoot();

/** A JavaScript expression giving the function that hands a string from the page to native code. */
const char* postMessageFunction();

} // namespace corvo::web::page_platform
