// The preview window's sizing rule: the text box follows the window's outer size (title bar and
// borders included), measured in twips, within limits below which it keeps its last size.
#pragma once

#include <QSize>

namespace PreviewSizing {

// The text box's size for a window whose outer size is `outer` pixels, given its size now.
QSize textBoxSize(QSize outer, QSize textBoxNow);

} // namespace PreviewSizing
