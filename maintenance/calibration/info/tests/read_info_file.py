# Independent reader of the calibration information: the ColorCalibration
# element of a maintenance settings file, one line per entry.
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
print("root", root.tag)
cc = root.find(".//ColorCalibration")
if cc is not None:
    for s in cc.findall("./Target/Spectrometer"):
        for f in s.findall("File"):
            print("base", s.get("id"), f.get("id"), f.get("media"), f.text or "")
    for p in cc.findall("./Output/PrinterSerial"):
        for f in p.findall("File"):
            kids = [c.tag for c in f]
            print("output", p.get("id"), f.get("id"), f.findtext("Name", ""), f.findtext("Time", ""),
                  f.findtext("Media", ""), ",".join(kids))
    for f in cc.findall("./SelectedTarget/File"):
        print("selected", f.get("id"), f.get("media"), f.text or "")
    m = cc.find("CCMeasurement")
    if m is not None:
        print("measurement", m.text or "")
for other in root:
    if other.tag != "ColorCalibration":
        print("other", ET.tostring(other, encoding="unicode").strip())
