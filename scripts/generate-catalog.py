#!/usr/bin/env python3
"""Writes a Homebrew catalogue of realistic size for the benchmarks.

The four documents have the shapes of the Homebrew formulae service's
formula list, cask list and 365-day install analytics: about 7,500 formulae
and 7,000 casks, some 40 MB in all. The content is made up and the same on
every run.

    scripts/generate-catalog.py OUTPUT_FOLDER
"""
import json
import os
import random
import sys

FORMULAE = 7500
CASKS = 7000

SYLLABLES = ["ab", "ac", "al", "an", "ar", "ba", "be", "bi", "bo", "ca", "ce", "ch", "co", "cu", "da", "de",
             "di", "do", "ea", "el", "en", "er", "fa", "fi", "fo", "ga", "ge", "gi", "go", "ha", "he", "hi",
             "ho", "id", "im", "in", "io", "ja", "ka", "ki", "ko", "la", "le", "li", "lo", "lu", "ma", "me",
             "mi", "mo", "mu", "na", "ne", "ni", "no", "nu", "ob", "od", "om", "on", "op", "or", "pa", "pe",
             "pi", "po", "py", "qu", "ra", "re", "ri", "ro", "ru", "sa", "se", "si", "so", "su", "ta", "te",
             "ti", "to", "tu", "ul", "un", "ur", "va", "ve", "vi", "vo", "wa", "we", "xe", "ya", "yo", "za",
             "ze", "zi", "zo"]
WORDS = ["fast", "tool", "library", "command-line", "interface", "for", "the", "and", "of", "to", "manage",
         "files", "network", "image", "video", "audio", "processing", "framework", "server", "client",
         "database", "terminal", "editor", "compiler", "runtime", "language", "parser", "generator",
         "utility", "secure", "shell", "git", "repository", "container", "cloud", "deployment", "toolkit",
         "monitor", "system", "resources", "development", "environment", "package", "manager", "static",
         "analysis", "text", "search", "download", "upload", "sync", "backup", "encryption", "password",
         "browser", "web", "documents", "notes", "markdown", "JSON", "YAML", "HTTP", "API", "testing",
         "benchmark", "graphics", "rendering", "font", "screen", "recorder", "clipboard", "window", "menu",
         "bar", "app", "macOS", "lightweight", "modern", "simple", "powerful", "open-source", "cross-platform"]
PLATFORMS = ["arm64_sequoia", "arm64_sonoma", "arm64_ventura", "sonoma", "ventura", "x86_64_linux"]


def word_name(rng, parts):
    return "".join(rng.choice(SYLLABLES) for _ in range(parts))


def sentence(rng, low, high):
    words = [rng.choice(WORDS) for _ in range(rng.randint(low, high))]
    text = " ".join(words)
    return text[0].upper() + text[1:]


def sha(rng):
    return "%064x" % rng.getrandbits(256)


def unique_names(rng, count, low, high):
    names = []
    seen = set()
    while len(names) < count:
        name = word_name(rng, rng.randint(low, high))
        if rng.random() < 0.15:
            name += "-" + word_name(rng, rng.randint(1, 2))
        if name not in seen:
            seen.add(name)
            names.append(name)
    return names


def formula(rng, name):
    version = "%d.%d.%d" % (rng.randint(0, 20), rng.randint(0, 30), rng.randint(0, 15))
    files = {}
    for platform in PLATFORMS:
        digest = sha(rng)
        files[platform] = {
            "cellar": rng.choice([":any", ":any_skip_relocation", "/opt/homebrew/Cellar"]),
            "url": "https://ghcr.io/v2/homebrew/core/%s/blobs/sha256:%s" % (name.replace("@", "/"), digest),
            "sha256": digest,
        }
    deprecated = rng.random() < 0.03
    disabled = rng.random() < 0.01
    return {
        "name": name,
        "full_name": name,
        "tap": "homebrew/core",
        "oldnames": [],
        "aliases": [],
        "versioned_formulae": [],
        "desc": sentence(rng, 3, 9),
        "license": rng.choice(["MIT", "Apache-2.0", "GPL-3.0-or-later", "BSD-3-Clause", None]),
        "homepage": "https://%s.example.org/" % name.split("@")[0],
        "versions": {"stable": version, "head": "HEAD" if rng.random() < 0.3 else None, "bottle": True},
        "urls": {
            "stable": {
                "url": "https://downloads.example.org/%s/%s-%s.tar.gz" % (name, name, version),
                "tag": None,
                "revision": None,
                "using": None,
                "checksum": sha(rng),
            },
            "head": {"url": "https://github.com/example/%s.git" % name, "branch": "main", "using": None},
        },
        "revision": 0,
        "version_scheme": 0,
        "compatibility_version": None,
        "autobump": True,
        "no_autobump_message": None,
        "skip_livecheck": False,
        "bottle": {"stable": {"rebuild": 0, "root_url": "https://ghcr.io/v2/homebrew/core", "files": files}},
        "pour_bottle_only_if": None,
        "keg_only": rng.random() < 0.05,
        "keg_only_reason": None,
        "options": [],
        "build_dependencies": rng.sample(["cmake", "pkgconf", "go", "rust", "meson", "ninja", "autoconf"], 2),
        "dependencies": rng.sample(["openssl@3", "libyaml", "zstd", "xz", "sqlite", "readline", "gettext"], 3),
        "test_dependencies": [],
        "recommended_dependencies": [],
        "optional_dependencies": [],
        "uses_from_macos": ["zlib", {"curl": "build"}],
        "uses_from_macos_bounds": [{}, {}],
        "requirements": [],
        "conflicts_with": [],
        "conflicts_with_reasons": [],
        "link_overwrite": [],
        "caveats": sentence(rng, 10, 30) if rng.random() < 0.1 else None,
        "installed": [],
        "linked_keg": None,
        "pinned": False,
        "outdated": False,
        "deprecated": deprecated,
        "deprecation_date": "2024-01-01" if deprecated else None,
        "deprecation_reason": "unmaintained" if deprecated else None,
        "deprecation_replacement_formula": None,
        "deprecation_replacement_cask": None,
        "disabled": disabled,
        "disable_date": "2024-06-01" if disabled else None,
        "disable_reason": "does_not_build" if disabled else None,
        "disable_replacement_formula": None,
        "disable_replacement_cask": None,
        "post_install_defined": rng.random() < 0.1,
        "service": None,
        "tap_git_head": "%040x" % rng.getrandbits(160),
        "ruby_source_path": "Formula/%s/%s.rb" % (name[0], name),
        "ruby_source_checksum": {"sha256": sha(rng)},
        "variations": {
            platform: {"dependencies": rng.sample(["openssl@3", "zlib", "curl", "libxml2", "bzip2", "ncurses"], 4),
                       "uses_from_macos": []}
            for platform in ("x86_64_linux", "arm64_linux")
        },
        "head_dependencies": {
            "build_dependencies": ["cmake"],
            "dependencies": ["openssl@3"],
            "test_dependencies": [],
            "recommended_dependencies": [],
            "optional_dependencies": [],
            "uses_from_macos": [],
            "uses_from_macos_bounds": [],
        },
    }


def cask(rng, token, title):
    version = "%d.%d.%d" % (rng.randint(0, 30), rng.randint(0, 20), rng.randint(0, 99))
    app = title + ".app"
    artifacts = [{"uninstall": [{"quit": "com.example.%s" % token.replace("@", "-")}]}]
    if rng.random() < 0.08:
        artifacts.append({"pkg": ["%s-%s.pkg" % (title.replace(" ", ""), version)]})
    elif rng.random() < 0.1:
        artifacts.append({"app": [app, {"target": title + " Pro.app"}]})
    else:
        artifacts.append({"app": [app]})
    if rng.random() < 0.2:
        artifacts.append({"binary": ["$APPDIR/%s/Contents/MacOS/%s" % (app, token), {"target": token}]})
    artifacts.append({"zap": [{"trash": ["~/Library/Application Support/%s" % title,
                                         "~/Library/Caches/com.example.%s" % token,
                                         "~/Library/Preferences/com.example.%s.plist" % token]}]})
    deprecated = rng.random() < 0.03
    return {
        "token": token,
        "full_token": token,
        "old_tokens": [],
        "tap": "homebrew/cask",
        "name": [title],
        "desc": sentence(rng, 2, 8),
        "homepage": "https://www.%s.example.com/" % token.split("@")[0],
        "url": "https://downloads.example.com/%s/%s-%s.dmg" % (token, title.replace(" ", "%20"), version),
        "version": version,
        "autobump": True,
        "no_autobump_message": None,
        "skip_livecheck": False,
        "installed": None,
        "installed_time": None,
        "bundle_version": None,
        "bundle_short_version": None,
        "outdated": False,
        "sha256": sha(rng),
        "artifacts": artifacts,
        "caveats": None,
        "depends_on": {"macos": {">=": ["12"]}},
        "conflicts_with": {"cask": [token + "@beta"]} if rng.random() < 0.05 else None,
        "container": None,
        "rename": [],
        "auto_updates": rng.random() < 0.4,
        "deprecated": deprecated,
        "deprecation_date": "2024-03-01" if deprecated else None,
        "deprecation_reason": "discontinued" if deprecated else None,
        "deprecation_replacement_formula": None,
        "deprecation_replacement_cask": None,
        "disabled": False,
        "disable_date": None,
        "disable_reason": None,
        "disable_replacement_formula": None,
        "disable_replacement_cask": None,
        "tap_git_head": "%040x" % rng.getrandbits(160),
        "languages": [],
        "ruby_source_path": "Casks/%s/%s.rb" % (token[0], token),
        "ruby_source_checksum": {"sha256": sha(rng)},
        "variations": {"sequoia": {"url": "https://downloads.example.com/%s/%s.dmg" % (token, version)}},
    }


def add_aliases(rng, formulae):
    """Gives some formulae aliases and old names (about 1,150 and 400). They
    are drawn from a generator of their own, so the rest of the catalogue
    stays as it was."""
    names = {f["name"] for f in formulae}
    taken = set(names)

    def fresh(candidate):
        while candidate in taken:
            candidate += rng.choice(SYLLABLES)
        taken.add(candidate)
        return candidate

    for f in rng.sample(formulae, 900):
        base = f["name"].split("@")[0]
        count = 1 if rng.random() < 0.7 else 2
        f["aliases"] = [fresh(base[:rng.randint(2, max(2, len(base) - 1))] + rng.choice(["", "-cli", "ctl"]))
                        for _ in range(count)]
    for f in rng.sample(formulae, 400):
        f["oldnames"] = [fresh(f["name"].split("@")[0] + rng.choice(["-legacy", "-old", "2", "-ng"]))]


def analytics(rng, key, names, category):
    counted = rng.sample(names, int(len(names) * 0.9))
    counts = sorted((int(rng.paretovariate(0.8) * 30) for _ in counted), reverse=True)
    total = sum(counts)
    items = []
    for number, (name, count) in enumerate(zip(counted, counts), start=1):
        items.append({"number": number, key: name, "count": "{:,}".format(count),
                      "percent": "%.2f" % (100.0 * count / total)})
    return {"category": category, "total_items": len(items), "start_date": "2024-01-01",
            "end_date": "2024-12-31", "total_count": total, "items": items}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20240901)

    bases = unique_names(rng, FORMULAE - 500, 2, 4)
    names = list(bases)
    for base in rng.sample(bases, 250):
        names += ["%s@%d" % (base, major) for major in (rng.randint(2, 9), rng.randint(10, 30))]
    names = names[:FORMULAE]
    formulae = [formula(rng, name) for name in sorted(names)]
    add_aliases(random.Random(20261214), formulae)

    titles = unique_names(rng, CASKS - 300, 2, 4)
    casks = []
    for token in titles:
        title = " ".join(part.capitalize() for part in token.split("-"))
        casks.append(cask(rng, token, title))
    for token in rng.sample(titles, 300):
        title = " ".join(part.capitalize() for part in token.split("-"))
        casks.append(cask(rng, token + rng.choice(["@beta", "@nightly", "@preview"]), title))
    casks.sort(key=lambda c: c["token"])

    documents = {
        "formula.json": formulae,
        "cask.json": casks,
        "formula-analytics.json": analytics(rng, "formula", names, "install_on_request"),
        "cask-analytics.json": analytics(rng, "cask", [c["token"] for c in casks], "cask_install"),
    }
    for file, document in documents.items():
        with open(os.path.join(folder, file), "w", encoding="utf-8") as out:
            json.dump(document, out, ensure_ascii=False, separators=(",", ":"))


if __name__ == "__main__":
    main()
