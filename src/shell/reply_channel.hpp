#pragma once
// The names both sides of the command exchange and the binary reply path
// agree on: the program (UI process) and its web process extension. The page
// invokes through the extension in one message and its reply; a raw body
// comes back as a sealed memory file, so no bulk data crosses WebKit's IPC or
// a socket. Pages that reach the command bridge by fetch instead claim large
// raw bodies by one-time token.
namespace tessaline::shell {

// The page's function: __TESSALINE_INVOKE__(command, argsJson, done, spare,
// upload), where done is called once with (kind, body): kind "json" or "error"
// with the JSON text, "binary" with an ArrayBuffer, or null with the reason
// the exchange failed. spare, optional, is an ArrayBuffer the page gave up; a
// raw body of its length is read into it instead of a fresh buffer. upload,
// optional, is the number of arguments handed over in pieces before: they
// come first, argsJson is their last piece.
inline constexpr const char* kInvokeFunction = "__TESSALINE_INVOKE__";
// The page's function: __TESSALINE_ARGS_PIECE__(upload, text), answering
// whether the piece was taken (false drops the whole upload).
inline constexpr const char* kArgsPieceFunction = "__TESSALINE_ARGS_PIECE__";
// Web process to program: (command, arguments as JSON text).
inline constexpr const char* kInvokeMessage = "tessaline:invoke";
// Program to web process: (kind, text); kind "binary" carries one file
// descriptor, the sealed body, and an empty text.
inline constexpr const char* kReplyMessage = "tessaline:reply";
inline constexpr const char* kReplyJson = "json";
inline constexpr const char* kReplyBinary = "binary";
inline constexpr const char* kReplyError = "error";

// Program to web process, once per load of our page: one descriptor, the
// extension's end of the command socket (see socket_record.hpp). Invocations
// and replies go over it while it is open; the messages above are the way
// before it arrives and for requests too large for one record.
inline constexpr const char* kChannelMessage = "tessaline:channel";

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
