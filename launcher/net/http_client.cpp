#include "net/http_client.h"

#include "net/curl_multi_driver.h"
#include "net/curl_transfer.h"

namespace cvn {

HttpTransfer::HttpTransfer() = default;
HttpTransfer::HttpTransfer(std::shared_ptr<CurlTransfer> transfer) : m_transfer(std::move(transfer)) {}
HttpTransfer::HttpTransfer(HttpTransfer&&) noexcept = default;

HttpTransfer& HttpTransfer::operator=(HttpTransfer&& other) noexcept
{
    if (this != &other) {
        // A suspended head or readView also owns the old transfer, so replacing the pointer alone
        // would not end that request.
        abort();
        m_transfer = std::move(other.m_transfer);
    }
    return *this;
}

HttpTransfer::~HttpTransfer() { abort(); }

QCoro::Task<HttpHead> HttpTransfer::head()
{
    // This local copy keeps the transfer alive across the suspension, even if the handle is moved
    // from or destroyed meanwhile.
    std::shared_ptr<CurlTransfer> transfer = m_transfer;
    if (!transfer)
        throw HttpError(HttpErrorKind::Aborted, "no request");
    co_await transfer->until(CurlTransfer::Wait::Head);
    co_return transfer->head();
}

QCoro::Task<std::optional<std::string>> HttpTransfer::read()
{
    auto reading = readView();
    const std::optional<std::string_view> piece = co_await reading;
    if (!piece)
        co_return std::nullopt;
    co_return std::string(*piece);
}

QCoro::Task<std::optional<std::string_view>> HttpTransfer::readView() { return readPaced(0); }

QCoro::Task<std::optional<std::string_view>> HttpTransfer::readPaced(std::size_t bytes)
{
    std::shared_ptr<CurlTransfer> transfer = m_transfer;
    if (!transfer)
        throw HttpError(HttpErrorKind::Aborted, "no request");
    transfer->paceTo(bytes);
    co_await transfer->until(CurlTransfer::Wait::Data);
    co_return transfer->takePiece();
}

void HttpTransfer::abort()
{
    if (m_transfer)
        m_transfer->abort();
}

bool HttpTransfer::requestSent() const { return m_transfer && m_transfer->requestSent(); }

bool HttpTransfer::bodyEnded() const { return m_transfer && m_transfer->bodyEnded(); }

// m_options is declared before m_driver, so it is already filled when the driver is built from it.
HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options)), m_driver(std::make_unique<CurlMultiDriver>(m_options))
{
}

HttpClient::~HttpClient() = default;

HttpTransfer HttpClient::start(HttpRequest request)
{
    auto transfer = std::make_shared<CurlTransfer>(*m_driver, std::move(request));
    transfer->start();
    return HttpTransfer(std::move(transfer));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    HttpTransfer transfer = start(std::move(request));
    HttpHead head = co_await transfer.head();
    HttpResponse response{head.status, std::move(head.headers), {}};
    // A failure between pieces leaves as an exception, so a partly received body is not returned
    // as a response.
    while (std::optional<std::string> piece = co_await transfer.read())
        response.body += *piece;
    co_return response;
}

void HttpClient::closeAll() { m_driver->closeAll(); }

} // namespace cvn
