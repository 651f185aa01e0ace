#include "lib/http_client.hpp"

#include <limits>
#include <string_view>

namespace tessaline {
namespace {

// libcurl's process-wide set-up, once, before the first handle.
bool global_init() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Field values may not carry control characters (tab aside): a CR or LF
// would start a header of the sender's choosing.
bool valid_header_value(std::string_view value) {
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

bool valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// Follows the reply heads as they arrive, so a failure can be told apart as
// before or after the final head.
struct Transfer {
  CURL* handle;
  const HttpRequest* request;
  std::string body;
  bool final_head = false;
  bool refused_status = false;
  bool started = false;
  bool too_large = false;
};

bool over_limit(const Transfer& t, std::uint64_t length) {
  return t.request->max_body_bytes && length > *t.request->max_body_bytes;
}

// Reports the start of a 2xx body once, with its announced length.
void start_once(Transfer& t) {
  if (t.started) return;
  t.started = true;
  if (!t.request->on_body_start) return;
  curl_off_t length = -1;
  std::optional<std::uint64_t> content_length;
  if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    content_length = static_cast<std::uint64_t>(length);
  t.request->on_body_start(content_length);
}

long response_status(CURL* handle) {
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

size_t on_header(char* data, size_t size, size_t count, void* user) noexcept {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    t->final_head = false;
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
    bool interim = status < 200;
    bool redirect = t->request->follow_redirects && status >= 300 && status <= 399;
    if (!interim && !redirect) {
      t->final_head = true;
      if (t->request->skip_body_unless_success && !is_success(status)) {
        t->refused_status = true;
        return 0;  // ends the transfer before the body
      }
      curl_off_t announced = -1;
      if (curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0) {
        if (over_limit(*t, static_cast<std::uint64_t>(announced))) {
          t->too_large = true;
          return 0;
        }
        // A bounded body of known length is held once, without regrowth.
        if (t->request->max_body_bytes) {
          try {
            t->body.reserve(static_cast<std::size_t>(announced));
          } catch (...) {
            return 0;  // no memory for it: the transfer fails instead
          }
        }
      }
    }
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) noexcept {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (over_limit(*t, static_cast<std::uint64_t>(t->body.size()) + n)) {
    t->too_large = true;
    return 0;
  }
  try {
    t->body.append(data, n);
    if (is_success(response_status(t->handle))) {
      start_once(*t);
      if (t->request->on_body_chunk) t->request->on_body_chunk(n);
    }
  } catch (...) {
    return 0;  // no exception may cross libcurl: the transfer fails instead
  }
  return n;
}

}  // namespace

Result<HttpClient> HttpClient::create() {
  if (!global_init()) return fail("libcurl could not be initialised");
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return fail("libcurl could not create a transfer handle");
  return HttpClient(Handle(handle));
}

Result<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) {
  auto send_error = [](std::string message) { return Unexpected<HttpError>{{HttpStage::Send, std::move(message)}}; };
  CURL* h = handle_.get();

  HeaderList headers;
  bool has_content_type = false;
  auto append = [&](const std::string& line) {
    curl_slist* head = curl_slist_append(headers.get(), line.c_str());
    if (head == nullptr) return false;  // the list is left as it was
    (void)headers.release();
    headers.reset(head);
    return true;
  };
  for (const auto& [name, value] : request.headers) {
    if (!valid_header_name(name)) return send_error("invalid header name");
    // The value is never echoed: it may be a credential.
    if (!valid_header_value(value)) return send_error("invalid value for header `" + name + "`");
    if (name.size() == 12 && curl_strnequal(name.c_str(), "Content-Type", 12)) has_content_type = true;
    if (!append(name + ": " + value)) return send_error("out of memory");
  }
  // libcurl would otherwise add a form content type to a POST and wait for
  // "100 Continue" before a large body.
  if (!has_content_type && !append("Content-Type:")) return send_error("out of memory");
  if (!append("Expect:")) return send_error("out of memory");

  if (request.timeout && request.timeout->count() <= 0) {
    // libcurl reads zero as "no limit"; a zero limit has already expired.
    return send_error(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
  }

  Transfer transfer{h, &request, {}};
  char error_buffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A proxy's CONNECT reply must not count as the server's head.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  if (request.timeout) {
    auto ms = request.timeout->count();
    long limit = ms > std::numeric_limits<long>::max() ? std::numeric_limits<long>::max() : static_cast<long>(ms);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limit);
  }
  if (request.connect_timeout)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout->count()));
  if (request.stall_limit) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, request.stall_limit->bytes_per_second);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_limit->period.count()));
  }
  if (request.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_file->c_str());
  if (request.user_agent) curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent->c_str());
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "POST" || request.method == "PUT") {
    // An empty body with its zero length, as servers expect of these methods.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // The handle must not keep pointers into this frame.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);

  if (code == CURLE_OK && is_success(status)) {
    try {
      start_once(transfer);  // an empty body still counts as started
    } catch (...) {
      return Unexpected<HttpError>{{HttpStage::Read, "the body could not be handed on"}};
    }
  }
  if (transfer.too_large) {
    transfer.body = std::string();
    return Unexpected<HttpError>{{HttpStage::Read, "the reply body is larger than allowed", true}};
  }
  if (code == CURLE_OK || transfer.refused_status) {
    return HttpResponse{status, transfer.refused_status ? std::string() : std::move(transfer.body)};
  }
  std::string message = error_buffer[0] != '\0' ? std::string(error_buffer) : curl_easy_strerror(code);
  return Unexpected<HttpError>{{transfer.final_head ? HttpStage::Read : HttpStage::Send, std::move(message)}};
}

}  // namespace tessaline
