// The engine worker's side of the conversation: requests in, one reply each,
// on the socket the program started it with.
#pragma once

namespace vorna::platform {

// Answers requests until the socket closes (0) or brings something that is
// not a request (2). Loading drops the model that was loaded before.
int serve_engine_requests(int socket);

} // namespace vorna::platform
