"""Reads a print capabilities document as a print system would, the name
attributes' prefixes resolved through the document's own declarations.

Prints "top KIND {URI}LOCAL" for each element under the root, in order,
then "option {URI}LOCAL" for each option of the two-sided feature
(JobDuplexAllDocumentsContiguously), in order; then "end".
"""
import sys
import xml.etree.ElementTree as ET

PSF = "{http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework}"
PSK = "{http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords}"

path = sys.argv[1]
declarations = {}
for _, (prefix, uri) in ET.iterparse(path, events=("start-ns",)):
    declarations.setdefault(prefix, uri)


def resolve(qname):
    prefix, _, local = qname.rpartition(":")
    return "{%s}%s" % (declarations[prefix], local)


root = ET.parse(path).getroot()
duplex = None
for e in root:
    kind = e.tag[len(PSF):] if e.tag.startswith(PSF) else e.tag
    name = resolve(e.get("name"))
    print("top", kind, name)
    if kind == "Feature" and name == PSK + "JobDuplexAllDocumentsContiguously":
        duplex = e
if duplex is not None:
    for o in duplex.findall(PSF + "Option"):
        print("option", resolve(o.get("name")))
print("end")
