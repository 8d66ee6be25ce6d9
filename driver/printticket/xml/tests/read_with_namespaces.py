"""Reads a saved print-schema document with a namespace-aware parser.

Prints one line per namespace declaration ("ns PREFIX URI", in document
order) and per element ("el {URI}LOCAL NAME-ATTRIBUTE"), then "end".
"""
import sys
import xml.etree.ElementTree as ET

for event, item in ET.iterparse(sys.argv[1], events=("start-ns", "start")):
    if event == "start-ns":
        print("ns", item[0], item[1])
    else:
        print("el", item.tag, item.get("name", "-"))
print("end")
