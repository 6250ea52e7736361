// The page a service page view shows when its address cannot be loaded (no connection, no such
// host, a refused port), instead of the web engine's own error page: in Chinese, in the skin's
// colours, with the address as plain text and a link to try it again.
#pragma once

#include <QPalette>
#include <QString>
#include <QUrl>

namespace miravon {

inline constexpr char kUnreachableTitle[] = "无法连接到Miravon在线服务";
inline constexpr char kUnreachableAdvice[] = "页面暂时无法打开，请检查网络连接，或稍后再试。";
inline constexpr char kUnreachableRetry[] = "重新打开";

// The page for address, in the colours of palette (its window, text and highlight colours).
// The retry link is offered only for an http or https address.
QString UnreachablePageHtml(const QPalette& palette, const QUrl& address);

// The same in the current skin's colours.
QString UnreachablePageForSkin(const QUrl& address);

}  // namespace miravon
