/*
 * Builds a self-contained HTML page for an address that failed to load. Its colours come from the
 * palette's window, text and highlight roles, and the address is shown escaped. A retry link is
 * added only for http and https addresses. UnreachablePageForSkin passes in the skin's dialog
 * palette.
 */
#include "ui/web/unreachable_page.h"

#include "ui/skin/dialog_dress.h"

namespace miravon {

QString UnreachablePageHtml(const QPalette& palette, const QUrl& address) {
  const QString back = palette.color(QPalette::Window).name();
  const QString text = palette.color(QPalette::WindowText).name();
  const QString link = palette.color(QPalette::Highlight).name();
  // The address is escaped so that one holding markup characters shows as text rather than
  // becoming part of the page.
  const QString shown = address.toDisplayString().toHtmlEscaped();
  const bool web =
      address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https");
  // %1 appears twice, so a single argument fills both the title tag and the heading.
  QString page = QStringLiteral(
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
                     "html,body{height:100%;margin:0}"
                     "body{background:%2;color:%3;font-family:sans-serif;display:flex;"
                     "align-items:center;justify-content:center}"
                     "div{text-align:center;padding:16px;max-width:90%}"
                     "h1{font-size:16px;margin:0 0 10px}p{font-size:12px;margin:6px 0}"
                     ".address{opacity:.7;word-break:break-all}a{color:%4}"
                     "</style></head><body><div><h1>%1</h1><p>%5</p><p class=\"address\">%6</p>")
                     .arg(QString::fromUtf8(kUnreachableTitle), back, text, link,
                          QString::fromUtf8(kUnreachableAdvice), shown);
  if (web) {
    // The href is the fully encoded address, escaped again for the attribute. Any other scheme
    // gets no link at all.
    page += QStringLiteral("<p><a href=\"%1\">%2</a></p>")
                .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                     QString::fromUtf8(kUnreachableRetry));
  }
  return page + QStringLiteral("</div></body></html>");
}

QString UnreachablePageForSkin(const QUrl& address) {
  return UnreachablePageHtml(SkinDialogPalette(), address);
}

}  // namespace miravon
