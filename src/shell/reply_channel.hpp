#pragma once
// The names both sides of the binary reply path agree on: the program (UI
// process) and its web process extension. Raw bodies too large for the fetch
// answer are claimed by one-time token; the body comes back as a sealed
// memory file, so no bulk data crosses WebKit's IPC or a socket.
namespace tessaline::shell {

// The page's function: __TESSALINE_CLAIM_BODY__(token, done), where done is
// called once with (ArrayBuffer) or (null, message).
inline constexpr const char* kClaimBodyFunction = "__TESSALINE_CLAIM_BODY__";
// Web process to program: the token as a string.
inline constexpr const char* kClaimBodyMessage = "tessaline:claim-body";
// Program to web process: one file descriptor, the sealed body.
inline constexpr const char* kBodyMessage = "tessaline:body";
// Program to web process: the reason as a string.
inline constexpr const char* kNoBodyMessage = "tessaline:no-body";
inline constexpr const char* kNoSuchBody = "No such reply body";
// The folder beside the program from which WebKit loads the extension.
inline constexpr const char* kWebExtensionFolder = "web-extensions";

}  // namespace tessaline::shell
