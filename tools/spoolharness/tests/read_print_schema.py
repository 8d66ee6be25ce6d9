"""Reads a print capabilities or print ticket document as a print system
would: the name attributes' prefixes resolved through the document's own
declarations.

Prints, for each element under the root, "top KIND {URI}LOCAL"; after a
ParameterDef "def {URI}LOCAL MAX MIN DEFAULT" (a default of more than
twenty characters as "#LENGTH"); after a ParameterInit
"init {URI}LOCAL LENGTH PADS TYPED"; for the options of the media-size
feature "size {URI}LOCAL WIDTH HEIGHT" ("ref" for a ParameterRef); for the
imageable-size property "imageable WIDTH HEIGHT". With a
second argument (a settings record), a ParameterDef's default is also
compared with that record's base64 text: "default-is-record True|False".
Then "end".
"""
import base64
import sys
import xml.etree.ElementTree as ET

PSF = "{http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework}"
PSK = "{http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords}"
XSI_TYPE = "{http://www.w3.org/2001/XMLSchema-instance}type"

path = sys.argv[1]
record = open(sys.argv[2], "rb").read() if len(sys.argv) > 2 else None

declarations = {}
for _, (prefix, uri) in ET.iterparse(path, events=("start-ns",)):
    declarations.setdefault(prefix, uri)


def resolve(qname):
    prefix, _, local = qname.rpartition(":")
    return "{%s}%s" % (declarations[prefix], local)


def value(element):
    v = element.find(PSF + "Value")
    return "ref" if v is None else (v.text or "")


root = ET.parse(path).getroot()
for e in root:
    kind = e.tag[len(PSF):] if e.tag.startswith(PSF) else e.tag
    name = resolve(e.get("name"))
    print("top", kind, name)
    if kind == "ParameterDef":
        props = {resolve(p.get("name")): value(p) for p in e.findall(PSF + "Property")}
        default = props.get(PSF + "DefaultValue", "")
        shown = default if len(default) <= 20 else "#%d" % len(default)
        print("def", name, props.get(PSF + "MaxValue", "-"), props.get(PSF + "MinValue", "-"), shown)
        if record is not None:
            print("default-is-record", default == base64.b64encode(record).decode())
    if kind == "ParameterInit":
        v = e.find(PSF + "Value")
        text = v.text or ""
        print("init", name, len(text), len(text) - len(text.rstrip("=")), XSI_TYPE in v.attrib)
    if kind == "Feature" and name == PSK + "PageMediaSize":
        for o in e.findall(PSF + "Option"):
            dims = {resolve(s.get("name")): value(s) for s in o.findall(PSF + "ScoredProperty")}
            print("size", resolve(o.get("name")), dims.get(PSK + "MediaSizeWidth", "-"),
                  dims.get(PSK + "MediaSizeHeight", "-"))
    if kind == "Property" and name == PSK + "PageImageableSize":
        dims = {resolve(p.get("name")): value(p) for p in e.findall(PSF + "Property")}
        print("imageable", dims.get(PSK + "ImageableSizeWidth", "-"), dims.get(PSK + "ImageableSizeHeight", "-"))
print("end")
