/*
 * Supplies fixed property-list texts and helpers that the reader tests compare against each other.
 * The grammar appears as XML and as commented JSON, and the preference item as old-style text and
 * as XML; each pair is written so that a correct reader produces equal values. The XML carries
 * entity escapes and a comment, and the JSON carries line and block comments, so all of these must
 * vanish in reading. scalarsXML and expectedScalars pair the XML scalar types with the values they
 * should become. binaryFromXML turns any XML text here into the binary form through libplist, so
 * binary reading is checked against the same content without a stored binary file.
 */
#pragma once

// Small definition files in each form the property-list reader accepts. The grammar and the preference
// item are each written in several forms that must read as equal values.

#include "foundation/KRValue.h"

#include <plist/plist.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace kr::test {

// A TextMate-style grammar for a small made-up language.
inline constexpr std::string_view grammarXML = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>fileTypes</key>
	<array>
		<string>mini</string>
		<string>mn</string>
	</array>
	<key>firstLineMatch</key>
	<string>^#!.*\bmini\b</string>
	<key>name</key>
	<string>Mini</string>
	<!-- rules in priority order -->
	<key>patterns</key>
	<array>
		<dict>
			<key>include</key>
			<string>#comments</string>
		</dict>
		<dict>
			<key>match</key>
			<string>\b(if|else|while|return)\b</string>
			<key>name</key>
			<string>keyword.control.mini</string>
		</dict>
		<dict>
			<key>begin</key>
			<string>"</string>
			<key>beginCaptures</key>
			<dict>
				<key>0</key>
				<dict>
					<key>name</key>
					<string>punctuation.definition.string.begin.mini</string>
				</dict>
			</dict>
			<key>end</key>
			<string>"</string>
			<key>name</key>
			<string>string.quoted.double.mini</string>
			<key>patterns</key>
			<array>
				<dict>
					<key>match</key>
					<string>\\.</string>
					<key>name</key>
					<string>constant.character.escape.mini</string>
				</dict>
			</array>
		</dict>
		<dict>
			<key>disabled</key>
			<integer>1</integer>
			<key>match</key>
			<string>&lt;=|&gt;=|&amp;&amp;</string>
			<key>name</key>
			<string>keyword.operator.mini</string>
		</dict>
	</array>
	<key>repository</key>
	<dict>
		<key>comments</key>
		<dict>
			<key>match</key>
			<string>(//).*$\n?</string>
			<key>captures</key>
			<dict>
				<key>1</key>
				<dict>
					<key>name</key>
					<string>punctuation.definition.comment.mini</string>
				</dict>
			</dict>
			<key>name</key>
			<string>comment.line.double-slash.mini</string>
		</dict>
	</dict>
	<key>applyEndPatternLast</key>
	<true/>
	<key>foldingStartMarker</key>
	<string>\{\s*$</string>
	<key>scopeName</key>
	<string>source.mini</string>
	<key>uuid</key>
	<string>6C1B7F3E-2A4D-4E0B-9F51-3D8A2C7E5B90</string>
	<key>version</key>
	<real>1.5</real>
	<key>priority</key>
	<integer>-3</integer>
</dict>
</plist>
)XML";

// The same grammar as JSON with comments.
inline constexpr std::string_view grammarJSON = R"JSON(// Mini grammar
{
    "fileTypes": ["mini", "mn"],
    "firstLineMatch": "^#!.*\\bmini\\b",
    "name": "Mini",
    /* rules in priority order */
    "patterns": [
        { "include": "#comments" },
        { "match": "\\b(if|else|while|return)\\b", "name": "keyword.control.mini" },
        {
            "begin": "\"",
            "beginCaptures": { "0": { "name": "punctuation.definition.string.begin.mini" } },
            "end": "\"",
            "name": "string.quoted.double.mini",
            "patterns": [ { "match": "\\\\.", "name": "constant.character.escape.mini" } ]
        },
        { "disabled": 1, "match": "<=|>=|&&", "name": "keyword.operator.mini" }
    ],
    "repository": {
        "comments": {
            "match": "(//).*$\\n?",
            "captures": { "1": { "name": "punctuation.definition.comment.mini" } },
            "name": "comment.line.double-slash.mini"
        }
    },
    "applyEndPatternLast": true,
    "foldingStartMarker": "\\{\\s*$",
    "scopeName": "source.mini",
    "uuid": "6C1B7F3E-2A4D-4E0B-9F51-3D8A2C7E5B90",
    "version": 1.5,
    "priority": -3
}
)JSON";

// A preference item of a bundle in the old-style form.
inline constexpr std::string_view preferencesOpenStep = R"OS(// Symbol list entries for C functions
{	name = "Symbol List";
	scope = "source.c";
	settings = {
		showInSymbolList = 1;
		symbolTransformation = "s/^\\s*//;";
	};
	/* identifies the item */
	uuid = "0D1F3C0A-5B7E-4E3A-9C41-7A2B8E6F1D20";
}
)OS";

// The XML twin of preferencesOpenStep. The flag is written as the string 1 rather than as an
// integer because every old-style scalar reads as text, and only a string here lets the two forms
// compare equal. This text also has no DOCTYPE, which the reader has to accept.
inline constexpr std::string_view preferencesXML = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>name</key>
	<string>Symbol List</string>
	<key>scope</key>
	<string>source.c</string>
	<key>settings</key>
	<dict>
		<key>showInSymbolList</key>
		<string>1</string>
		<key>symbolTransformation</key>
		<string>s/^\s*//;</string>
	</dict>
	<key>uuid</key>
	<string>0D1F3C0A-5B7E-4E3A-9C41-7A2B8E6F1D20</string>
</dict>
</plist>
)XML";

// Every scalar type of the XML form.
inline constexpr std::string_view scalarsXML = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>created</key>
	<date>2024-05-01T12:30:00Z</date>
	<key>icon</key>
	<data>AAEC/w==</data>
	<key>negative</key>
	<integer>-42</integer>
	<key>large</key>
	<integer>9007199254740993</integer>
	<key>ratio</key>
	<real>-0.125</real>
	<key>no</key>
	<false/>
	<key>text</key>
	<string>caf&#xE9; ☺ 𝄞</string>
	<key>empty</key>
	<array/>
	<key>nothing</key>
	<dict/>
</dict>
</plist>
)XML";

// The value scalarsXML must read as. The large integer is 2^53 + 1, which a double cannot
// represent exactly, so equality with the int64_t holds only if no step rounds it through floating
// point. The date stays as its text inside KRValue::Date. The data bytes are what the base64
// element must decode to. The text mixes an XML character reference with literal multibyte
// characters, and all of them must come out as the same UTF-8 as these escapes.
inline KRValue expectedScalars() {
    return KRValue(KRValue::Dictionary{
        {"created", KRValue(KRValue::Date{"2024-05-01T12:30:00Z"})},
        {"icon", KRValue(KRValue::Data{0x00, 0x01, 0x02, 0xFF})},
        {"negative", KRValue(-42)},
        {"large", KRValue(int64_t(9007199254740993))},
        {"ratio", KRValue(-0.125)},
        {"no", KRValue(false)},
        {"text", KRValue("caf\u00E9 \u263A \U0001D11E")},
        {"empty", KRValue(KRValue::Array())},
        {"nothing", KRValue(KRValue::Dictionary())},
    });
}

// The binary form of an XML property list, written by libplist.
inline std::string binaryFromXML(std::string_view xml) {
    plist_t root = nullptr;
    // If libplist cannot parse the text, root stays null and the function answers an empty string,
    // which callers catch by checking for the binary magic.
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    if (!root) return {};
    char* bytes = nullptr;
    uint32_t length = 0;
    // Serialises the tree into a buffer that libplist allocates; the tree is freed straight after,
    // because only the bytes are needed from here on.
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    // Copies the bytes into an owned string so that the libplist buffer can be released with
    // std::free before returning.
    std::string result(bytes, length);
    std::free(bytes);
    return result;
}

} // namespace kr::test
