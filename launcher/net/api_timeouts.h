#pragma once
// The time limits of the API families, in one place so that tests can shrink them.
// The body limits of the families other than the public read are the launcher's
// own: without one, a server that stops in the middle of an answer would hold the
// caller (a sign-in, a play request, a feed refresh) for ever.

#include "net/http_client.h"

namespace cvn {

struct ApiTimeouts {
    //                             connect       open          head          body
    HttpTimeouts publicRead      {Millis(8000), Millis(8000), Millis(8000), Millis(8000)};
    HttpTimeouts signIn          {Millis(3000), Millis(3000), Millis(5000), Millis(30000)};
    HttpTimeouts signedCall      {Millis(3000), Millis(3000), Millis(5000), Millis(30000)};
    HttpTimeouts serviceCall     {Millis(3000), Millis(3000), Millis(3000), Millis(30000)};
    HttpTimeouts diagnosticsPost {Millis(3000), Millis(3000), Millis(5000), Millis(30000)};
};

} // namespace cvn
