#pragma once

#include "model/Item.h"

// Short ways for tests to name items; the texts go through Ref::parse.
namespace tolva::testing {

inline Item formula(const QString& text)
{
    return Item::formula(Ref::parse(text));
}

inline Item cask(const QString& text)
{
    return Item::cask(Ref::parse(text));
}

inline Item app(qint64 id, const QString& name)
{
    return Item::mas(id, name);
}

} // namespace tolva::testing
