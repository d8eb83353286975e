// The program's numbered icon resources (1, 101, 102, 106, 107, 108), drawn by us as SVG.
#pragma once

#include <QIcon>

// The icon stored as ":/icons/<number>.svg"; a null icon when there is none.
QIcon iconResource(int number);
